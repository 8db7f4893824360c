// The program's icon, drawn at any size: a blue rounded square with a white
// arrow pointing up (files going to the server).
#pragma once
#include <cstdint>

#include "platform/dialog.h"

// size x size pixels (at least 1), transparent around the square.
plat::Picture MakeProgramIcon(int32_t size);
