#include "registerutility.h"

#include "workbench.h"

// Placeholder so the window can be built while the logic is being written.
RegisterUtility::RegisterUtility(Workbench &bench, QObject *parent)
    : QObject(parent), m_bench(bench)
{
}

RegisterUtility::~RegisterUtility() = default;

void RegisterUtility::load() {}
void RegisterUtility::scanPort() {}
void RegisterUtility::fileNew() {}
void RegisterUtility::fileOpen() {}
void RegisterUtility::fileClose() {}
void RegisterUtility::fileSave() {}
void RegisterUtility::fileSaveAs() {}
void RegisterUtility::manufacturingTest() {}
void RegisterUtility::readModuleRegisters() {}
void RegisterUtility::generateValidation() {}
void RegisterUtility::enterSkuNumber() {}
void RegisterUtility::execute() {}
void RegisterUtility::resetAmplifier() {}
void RegisterUtility::clearCommand() {}
void RegisterUtility::saveSettings() {}
void RegisterUtility::validationErrorClicked() {}
void RegisterUtility::loadModule() {}
void RegisterUtility::shutdown() {}
