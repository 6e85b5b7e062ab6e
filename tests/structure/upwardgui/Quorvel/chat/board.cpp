#include "screens/groupprofile.h"
#include "widgets/label.h"
