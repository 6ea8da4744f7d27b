#pragma once

#include "LocalService.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <string>

// Tests against the local service: it is reset before each test and the HTTP client
// trusts its certificate authority.
class LocalServiceTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	LocalService service;
	QTemporaryDir temp;
};

// A TCP port on 127.0.0.1 that nothing listens on.
int UnusedPort();

// Seconds since start, as a double.
double SecondsSince(std::chrono::steady_clock::time_point start);

// Reads a whole file; empty when it is missing.
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
