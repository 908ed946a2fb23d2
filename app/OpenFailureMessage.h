// What the user reads when the serial component cannot open the chosen port.
#pragma once

#include "CommInt.h"

#include <QString>

#include <string>

// `portName` as the port list shows it ("ttyUSB0"), `devicePath` the node that was
// opened ("/dev/ttyUSB0").
QString openFailureMessage(const ECommError& failure, const QString& portName, const std::string& devicePath,
                           int baudRate);

// True when the open failed because this user may not use the port (POSIX only; on
// Windows a forbidden port cannot be told from a busy one).
bool isPermissionDenied(const ECommError& failure);
