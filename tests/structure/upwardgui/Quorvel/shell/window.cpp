#include "chat/chatwindow.h"
#include "screens/groupprofile.h"
