#include "TestSuites.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runTestUsbTestbed(argc, argv);
    failures += runTestSimulatedCable(argc, argv);
    failures += runTestCableOnPort(argc, argv);
    failures += runTestTraceReplay(argc, argv);
    return failures;
}
