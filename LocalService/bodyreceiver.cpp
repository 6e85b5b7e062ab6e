#include "bodyreceiver.h"

BodyReceiver::~BodyReceiver() = default;
