#include "widgets/currentuser.h"

QString ownUserName;
