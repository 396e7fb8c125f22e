#pragma once

// The htep message layer: message classes, request builders and the session values.
#include "HtepBuilders.h"
#include "HtepMessage.h"
#include "HtepSession.h"
