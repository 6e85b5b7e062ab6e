#include "shell/screengate.h"

ScreenGate::ScreenGate(QObject* parent) : QObject(parent) {}
