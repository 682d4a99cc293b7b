#include "pdif/output_line.h"

#include <algorithm>
#include <cstring>

#include "pdif/number_text.h"
#include "platform/console.h"

namespace drillpdif {
namespace {

// Every PDIF line ends in carriage return and line feed, whatever the host's convention.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kZoneBlanks = "              ";
static_assert(kZoneBlanks.size() == kPrintZoneWidth);

// The one way out of the buffer, so that the sink sees exactly what the file receives.
void deliver(PdifOutput& out, std::string_view bytes) {
  if (out.memory != nullptr) {
    out.memory->append(bytes);
  } else if (!out.toSinkOnly) {
    platform::writeFile(out.file, bytes.data(), bytes.size());
  }
  if (out.sink.receive != nullptr) {
    out.sink.receive(out.sink.context, bytes);
  }
}

// Bytes that do not fit the buffer: what was buffered goes first, then they are buffered, or
// written straight through when they are larger than the whole buffer.
void appendPastBuffer(PdifOutput& out, std::string_view bytes) {
  flushPdifOutput(out);
  if (bytes.size() > kPdifBufferSize) {
    deliver(out, bytes);
    return;
  }
  std::memcpy(out.buffer.get(), bytes.data(), bytes.size());
  out.used = bytes.size();
}

void appendBytes(PdifOutput& out, std::string_view bytes) {
  if (bytes.size() > kPdifBufferSize - out.used) {
    appendPastBuffer(out, bytes);
    return;
  }
  if (!bytes.empty()) {
    std::memcpy(out.buffer.get() + out.used, bytes.data(), bytes.size());
    out.used += bytes.size();
  }
}

// Most pieces are a few characters: a plain loop beats a call to memcpy for them.
constexpr std::size_t kShortPiece = 16;

char* copyPiece(char* end, std::string_view piece) {
  if (piece.size() > kShortPiece) {
    std::memcpy(end, piece.data(), piece.size());
    return end + piece.size();
  }
  for (const char c : piece) {
    *end++ = c;
  }
  return end;
}

// The column after text: a carriage return starts it again at 0; only codes 32 and above count.
int columnAfter(int column, std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\r') {
      column = 0;
    } else if (code >= ' ') {
      ++column;
    }
  }
  return column;
}

int zoneBlanks(int column) {
  return kPrintZoneWidth - column % kPrintZoneWidth;
}

void attachBuffer(PdifOutput& out) {
  out.sink = {};
  out.toSinkOnly = false;
  out.buffer = std::make_unique_for_overwrite<char[]>(kPdifBufferSize);
  out.used = 0;
  out.column = 0;
}

}  // namespace

void attachPdifFile(PdifOutput& out, platform::FileHandle file) {
  out.file = file;
  out.memory = nullptr;
  attachBuffer(out);
}

void attachPdifMemory(PdifOutput& out, std::string& memory) {
  out.file = {};
  out.memory = &memory;
  attachBuffer(out);
}

void attachPdifSinkOnly(PdifOutput& out, PdifSink sink) {
  out.file = {};
  out.memory = nullptr;
  attachBuffer(out);
  out.toSinkOnly = true;
  out.sink = sink;
}

void writeItem(PdifOutput& out, std::string_view text, ItemEnd end) {
  appendBytes(out, text);
  out.column = columnAfter(out.column, text);
  switch (end) {
    case ItemEnd::ZoneAdvance: {
      // The PDIF file has no line width: the blanks are always written.
      const int blanks = zoneBlanks(out.column);
      appendBytes(out, kZoneBlanks.substr(0, static_cast<std::size_t>(blanks)));
      out.column += blanks;
      break;
    }
    case ItemEnd::Join:
      break;
    case ItemEnd::LineEnd:
      appendBytes(out, kLineEnd);
      out.column = 0;
      break;
  }
}

void writeLine(PdifOutput& out, std::initializer_list<std::string_view> pieces) {
  std::size_t size = kLineEnd.size();
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  if (size <= kPdifBufferSize - out.used) {
    // The usual record: one pass of copies into the buffer.
    char* end = out.buffer.get() + out.used;
    for (const std::string_view piece : pieces) {
      end = copyPiece(end, piece);
    }
    std::memcpy(end, kLineEnd.data(), kLineEnd.size());
    out.used += size;
  } else {
    for (const std::string_view piece : pieces) {
      appendBytes(out, piece);
    }
    appendBytes(out, kLineEnd);
  }
  out.column = 0;  // whatever the pieces held, the final carriage return resets it
}

void RecordTexts::assign(std::span<const std::string> texts) {
  count_ = std::min(texts.size(), kMostTexts);
  inBlocks_ = count_ >= 2;
  for (std::size_t index = 0; index < count_; ++index) {
    texts_[index] = texts[index];
    texts_[index].copy(blocks_[index].data(), kTextBlockSize);
    inBlocks_ = inBlocks_ && texts_[index].size() <= kTextBlockSize;
  }
}

void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts, std::string_view x,
                           std::string_view y) {
  for (std::size_t index = 0; index < texts.count_; ++index) {
    if (index > 0) {
      appendBytes(out, x);
      appendBytes(out, " ");
      appendBytes(out, y);
    }
    appendBytes(out, texts.texts_[index]);
  }
  out.column = 0;
}

void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts, CoordinateBlock x,
                           CoordinateBlock y) {
  writeRecordsPiecewise(out, texts, std::string_view(x.data, x.size),
                        std::string_view(y.data, y.size));
}

void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts, CoordinateWord x,
                           CoordinateWord y) {
  std::array<char, sizeof x.bytes> xText;
  std::array<char, sizeof y.bytes> yText;
  std::memcpy(xText.data(), &x.bytes, xText.size());
  std::memcpy(yText.data(), &y.bytes, yText.size());
  writeRecordsPiecewise(out, texts, std::string_view(xText.data(), x.size),
                        std::string_view(yText.data(), y.size));
}

void flushPdifOutput(PdifOutput& out) {
  if (out.used == 0) {
    return;
  }
  // The bytes leave the buffer before they are handed on: after a write that failed part way or
  // a sink that failed once the file had them, the flush that closes the file must not write
  // them a second time.
  const std::size_t size = out.used;
  out.used = 0;
  deliver(out, {out.buffer.get(), size});
}

void closePdifOutput(PdifOutput& out) {
  flushPdifOutput(out);
  out.buffer.reset();
  if (out.memory == nullptr && !out.toSinkOnly) {
    platform::closeFile(out.file);
  }
}

void printItem(std::string_view text, ItemEnd end) {
  const int column = platform::consoleColumn();
  if (column + static_cast<int>(text.size()) > kConsoleWidth && column > 0) {
    platform::consoleNewLine();
  }
  platform::writeConsole(text);
  switch (end) {
    case ItemEnd::ZoneAdvance: {
      // On the console a zone is only opened when a whole further zone still fits the line.
      const int after = platform::consoleColumn();
      const int blanks = zoneBlanks(after);
      if (after + blanks + kPrintZoneWidth <= kConsoleWidth) {
        platform::writeConsole(kZoneBlanks.substr(0, static_cast<std::size_t>(blanks)));
      } else if (after > 0) {
        platform::consoleNewLine();
      }
      break;
    }
    case ItemEnd::Join:
      break;
    case ItemEnd::LineEnd:
      platform::consoleNewLine();
      break;
  }
}

void printNumber(float value, ItemEnd end) {
  std::string text = numberText(value);
  text += ' ';
  printItem(text, end);
}

}  // namespace drillpdif
