#pragma once

// Each test class of the suite, run one after the other by main().
int runTestUsbTestbed(int argc, char** argv);
int runTestSimulatedCable(int argc, char** argv);
int runTestCableOnPort(int argc, char** argv);
int runTestTraceReplay(int argc, char** argv);
