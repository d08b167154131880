#pragma once

// The routines that lived here are in headers of their own; this one still
// gathers them for the files that have not switched to those yet.

#include "net/file_text.h"
#include "net/lines.h"
#include "net/setting_value.h"
