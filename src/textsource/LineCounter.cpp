#include "textsource/LineCounter.h"

namespace kestrin {

TTxtFileLineCounter::TTxtFileLineCounter(std::string fileName, std::size_t bufferSize)
    : FFileName(std::move(fileName)), FBufferSize(bufferSize) {}

std::int64_t TTxtFileLineCounter::Count() const {
    return 0;
}

std::int64_t CountFileLines(const std::string& fileName) {
    return TTxtFileLineCounter(fileName).Count();
}

std::int64_t FindLineStartOffset(const std::string&, std::int64_t) {
    return 0;
}

std::int64_t TFileLineCountCache::GetLineCount(const std::string& fileName) {
    return CountFileLines(fileName);
}

} // namespace kestrin
