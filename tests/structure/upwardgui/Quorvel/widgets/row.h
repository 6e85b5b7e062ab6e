#include "chat/chatwindow.h"
#include "widgets/label.h"
