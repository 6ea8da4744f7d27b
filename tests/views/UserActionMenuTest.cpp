#include "ParticipantTestSupport.h"
