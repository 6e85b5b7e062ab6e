#include "widgets/groupnotice.h"
