/*
 * Reads the whole corpus into memory, passes each entry unchanged to LLVMFuzzerTestOneInput, then
 * passes mutants built from the same entries. All inputs run in one process, so state the target
 * keeps carries over from one to the next. The target's return value is ignored: a broken property
 * shows up as the target aborting, and the closing count is printed only if every input got
 * through.
 */
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Runs the fuzz target's entry point without libFuzzer: every file of the corpus folder,
// then a fixed number of inputs made from them by a seeded mutator (byte changes,
// splices, JSON fragments), so a normal build checks the same properties on each run.
// Usage: room_message_fuzz_replay <corpus folder> [count] [seed]

namespace {

const char *const fragments[] = {
	"{", "}", "[", "]", "\"", ":", ",", "null", "true", "0", "-1", "1e400", "\"\"",
	"\"EVENT\": ", "\"LOGIN\"", "\"user\": {\"userId\": \"g1\"}", "\"userId\": \"self\"",
	"\"userlist\": [", "\"joinList\": [", "\"waitList\": [", "\"classStatus\": {",
	"\"loginId\": \"r1\"", "\"userId\": \"r1\"", "\"status\": \"0x1\"", "\"data\": [\"{}\"]",
	"\"TEACHER_SET_PERMISSION\"", "\"type\": \"voice\"", "\"KICK\"", "\\u0000", "\xff\xfe"};

// Needs a corpus that is not empty, since its size is the divisor; main returns before this
// otherwise. One to four steps are applied to a copy of one entry.
std::string Mutate(const std::vector<std::string> &corpus, std::mt19937 &random)
{
	std::string input = corpus[random() % corpus.size()];
	int steps = 1 + int(random() % 4);
	for (int i = 0; i < steps; ++i) {
		// The position may equal the length, so inserts can append. Overwriting and erasing need
		// an existing byte and wrap it: with 5 bytes, position 5 becomes 0.
		size_t at = input.empty() ? 0 : random() % (input.size() + 1);
		switch (random() % 5) {
		case 0:
			if (!input.empty())
				input[at % input.size()] = char(random() % 256);
			break;
		case 1:
			input.insert(at, fragments[random() % (sizeof(fragments) / sizeof(*fragments))]);
			break;
		case 2:
			if (!input.empty())
				input.erase(at % input.size(), 1 + random() % 8);
			break;
		case 3: {
			const std::string &other = corpus[random() % corpus.size()];
			size_t from = other.empty() ? 0 : random() % other.size();
			input.insert(at, other.substr(from, random() % 32));
			break;
		}
		default:
			// Values 0 to 15 in the first byte reach each slot choice of the room message target,
			// which takes that byte modulo 16.
			if (!input.empty())
				input[0] = char(random() % 16);
			break;
		}
	}
	return input;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s <corpus folder> [count] [seed]\n", argv[0]);
		return 2;
	}
	QDir folder(QString::fromLocal8Bit(argv[1]));
	std::vector<std::string> corpus;
	// Sorting by name fixes each entry's index, without which the same seed could pick different
	// entries.
	for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
		QFile file(folder.filePath(name));
		if (file.open(QIODevice::ReadOnly))
			corpus.push_back(file.readAll().toStdString());
	}
	if (corpus.empty()) {
		fprintf(stderr, "no corpus in %s\n", argv[1]);
		return 2;
	}
	long count = argc > 2 ? std::stol(argv[2]) : 3000;
	std::mt19937 random(argc > 3 ? unsigned(std::stoul(argv[3])) : 20260101u);

	for (const std::string &input : corpus)
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
	for (long i = 0; i < count; ++i) {
		std::string input = Mutate(corpus, random);
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
	}
	printf("%zu corpus inputs and %ld mutants ran\n", corpus.size(), count);
	return 0;
}
