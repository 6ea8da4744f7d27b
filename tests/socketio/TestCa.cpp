/*
 * Builds a temporary directory of keys and certificates by running a shell script and openssl, and
 * deletes it on destruction. The constructor runs the script twice, the second time into a nested
 * directory for the stranger's set, then signs one more certificate with the first CA. A command
 * that exits non-zero throws, so Shared() hands out a complete set or none.
 */
#include "TestCa.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{
void Run(const std::string &command)
{
	if (std::system(command.c_str()) != 0)
		throw std::runtime_error("failed: " + command);
}
} // namespace

std::string SourceDir()
{
	const char *dir = std::getenv("KORVO_SOURCE_DIR");
	return dir ? dir : KORVO_SOURCE_DIR_FALLBACK;
}

const TestCa &TestCa::Shared()
{
	static TestCa ca;
	return ca;
}

TestCa::TestCa()
{
	// mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
	char pattern[] = "/tmp/sio-test-ca-XXXXXX";
	dir = mkdtemp(pattern);
	const std::string script = SourceDir() + "/tools/testca/make-test-ca.sh";
	Run(script + " " + dir + " >/dev/null");
	caFile = dir + "/ca.pem";
	serverCert = dir + "/server.pem";
	serverKey = dir + "/server.key";

	Run(script + " " + dir + "/stranger >/dev/null");
	strangerCaFile = dir + "/stranger/ca.pem";
	strangerServerCert = dir + "/stranger/server.pem";
	strangerServerKey = dir + "/stranger/server.key";

	otherNameCert = dir + "/other.pem";
	otherNameKey = dir + "/other.key";
	Run("cd " + dir +
	    " && openssl req -newkey rsa:2048 -nodes -sha256 -subj /CN=other.example"
	    " -keyout other.key -out other.csr 2>/dev/null && printf "
	    "'subjectAltName=DNS:other.example\\nextendedKeyUsage=serverAuth\\n' > other.ext && "
	    "openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
	    "-sha256 -extfile other.ext -out other.pem 2>/dev/null");
}

TestCa::~TestCa()
{
	// The error_code overload reports a failed removal instead of throwing out of the destructor.
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
}
