#include "chat/chatwindow.h"
