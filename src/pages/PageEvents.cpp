#include "PageEvents.h"
