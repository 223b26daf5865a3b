#pragma once

#include <QStringList>

// The units' summaries that version 6 of the station's file made (each unit's first and
// last finished test per SKU, station and day, kept by triggers), exactly as it made them:
// a file of that version is read as it is, so its layout must stay known, and version 7
// replaces them with the list of tests (records/unitsummaries.h).
namespace Records::UnitSummariesVersion6 {

QStringList fileStep();

} // namespace Records::UnitSummariesVersion6
