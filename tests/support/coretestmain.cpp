#include <QCoreApplication>
#include <gtest/gtest.h>

// The tools wait by processing events, so their logic's tests run inside an
// application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
