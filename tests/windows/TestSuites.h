#pragma once

class WineCable;

// Each test class of the suite, run one after the other by main() on the same prefix.
int runTestWineSerial(WineCable& wine, int argc, char** argv);
int runTestWineCtl(WineCable& wine, int argc, char** argv);
