// The Windows programs under 64-bit Wine, one prefix for every test class of the suite.
#include "TestSuites.h"
#include "WineCable.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<WineCable> wine;
    try {
        wine = std::make_unique<WineCable>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FAIL: the Windows programs cannot be run: %s\n", e.what());
        return 1;
    }
    int failures = 0;
    failures += runTestWineSerial(*wine, argc, argv);
    failures += runTestWineCtl(*wine, argc, argv);
    return failures;
}
