#include "frame_extents.h"
