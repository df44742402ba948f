#include "scan/frame_extents.h"
