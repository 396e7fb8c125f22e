#pragma once

// The htep message layer: message classes, request builders and the session values.
#include "net/HtepBuilders.h"
#include "net/LoginSession.h"
#include "protocol/HtepMessage.h"
