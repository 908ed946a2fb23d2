// The user's operations on the cable, as the tests of every program that drives it name
// them. Qt-free.
#pragma once

enum class CableOperation { Activate, Choice, Reset, StoreDefault, PowerOff };
