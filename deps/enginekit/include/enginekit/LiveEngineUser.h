#pragma once

#include <memory>

// One participant of the room, as the engine keeps it.
class LiveEngineUser {
public:
	virtual ~LiveEngineUser() = default;
};

using SharedUserPtr = std::shared_ptr<LiveEngineUser>;
