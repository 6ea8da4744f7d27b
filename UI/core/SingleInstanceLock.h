#pragma once

enum class InstanceLock {
	Taken,
	// Another running instance holds it.
	Held,
	// The lock file cannot be made (an unwritable configuration folder).
	Unavailable,
};

// Takes the lock "korvolive-studio/RevaVeruvoviz.lock" below the configuration folder,
// waiting at most timeoutMs while another instance holds it. A lock left by an instance
// that no longer runs (killed, crashed) is taken over. Once taken the lock is held until
// the process ends.
InstanceLock AcquireSingleInstanceLock(int timeoutMs);
