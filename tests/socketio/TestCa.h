#pragma once

#include <string>

// A throw-away CA and server certificates made once per test process with
// tools/testca/make-test-ca.sh; removed when the process ends.
class TestCa
{
public:
	static const TestCa &Shared();

	std::string dir;
	std::string caFile;     // ca.pem
	std::string serverCert; // for 127.0.0.1 and localhost
	std::string serverKey;

	// A certificate from the same CA for a name the tests never connect to.
	std::string otherNameCert;
	std::string otherNameKey;
	// A CA that signed nothing the servers present, and a 127.0.0.1 certificate of its
	// own that a client trusting caFile refuses.
	std::string strangerCaFile;
	std::string strangerServerCert;
	std::string strangerServerKey;

	~TestCa();

private:
	TestCa();
};

// The project's source tree (KORVO_SOURCE_DIR, set by CTest).
std::string SourceDir();
