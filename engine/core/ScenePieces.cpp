#include "engine/core/ScenePieces.h"

#include <array>
#include <atomic>
#include <string_view>

#include "engine/core/JsonText.h"
#include "engine/core/WorkerPool.h"

namespace engine {

namespace {

enum PieceState : int {
  kQueued,   // cut, no thread has started it
  kClaimed,  // a thread is parsing it
  kParsed,   // its list is ready
  kFailed,   // not JSON
  kDropped,  // the load ended before any thread started it
};

// The characters the scan stops at; everything else is skipped in a tight loop.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("\":,[]{}")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

}  // namespace

struct ScenePieces::Shared {
  struct Piece {
    size_t begin = 0;                    // first byte after the '[' or ',' before the piece
    size_t end = 0;                      // the ',' or ']' after it
    std::atomic<int> state{kQueued};     // a PieceState
    nlohmann::json list;                 // the piece's entries once parsed
  };
  const std::string* text = nullptr;     // the file, owned by the caller of start()
  std::unique_ptr<Piece[]> pieces;       // room for every piece the text can make
  size_t count = 0;                      // pieces cut so far (written by the owning thread only)

  bool claim(size_t k) {
    int queued = kQueued;
    return pieces[k].state.compare_exchange_strong(queued, kClaimed, std::memory_order_acquire);
  }

  // Parses a claimed piece as a list of its own.
  void parse(size_t k) {
    Piece& p = pieces[k];
    bool ok = false;
    try {
      const std::string& t = *text;
      if (!parseJsonItemsQuick(std::string_view(t).substr(p.begin, p.end - p.begin), p.list)) {
        // What the quick reader does not take, the library reads.
        std::string piece;
        piece.reserve(p.end - p.begin + 2);
        piece += '[';
        piece.append(t, p.begin, p.end - p.begin);
        piece += ']';
        p.list = nlohmann::json::parse(piece);
      }
      // Between two commas there must be an entry.
      ok = !(p.list.empty() && (t[p.begin - 1] == ',' || t[p.end] == ','));
    } catch (...) {  // nothing may leave a worker
    }
    p.state.store(ok ? kParsed : kFailed, std::memory_order_release);
    p.state.notify_all();
  }

  // Drops the pieces no thread has started and waits for those being parsed:
  // afterwards no thread reads the text.
  void stop() {
    for (size_t k = 0; k < count; ++k) {
      int queued = kQueued;
      std::atomic<int>& s = pieces[k].state;
      if (!s.compare_exchange_strong(queued, kDropped, std::memory_order_acquire))
        while (s.load(std::memory_order_acquire) == kClaimed) s.wait(kClaimed, std::memory_order_acquire);
    }
  }
};

ScenePieces::ScenePieces() : shared_(std::make_shared<Shared>()) {}

ScenePieces::~ScenePieces() { shared_->stop(); }

size_t ScenePieces::size() const { return shared_->count; }

bool ScenePieces::start(const std::string& text) {
  if (text.size() < kFromBytes) return false;
  Shared& s = *shared_;
  s.text = &text;
  s.pieces = std::make_unique<Shared::Piece[]>(text.size() / kPieceBytes + 2);
  WorkerPool& pool = WorkerPool::shared();
  // Queues the text after `from` (a '[' or ',') up to `to` as the next piece.
  auto cut = [&](size_t from, size_t to) {
    const size_t k = s.count++;
    s.pieces[k].begin = from + 1;
    s.pieces[k].end = to;
    // Without a worker the piece stays queued and take() parses it.
    pool.post([shared = shared_, k] {
      if (shared->claim(k)) shared->parse(k);
    });
  };
  auto fail = [&] {
    s.stop();
    return false;
  };

  const char* d = text.data();
  const size_t n = text.size();
  size_t listBegin = std::string::npos, listEnd = std::string::npos;
  size_t pieceFrom = 0;  // the '[' or ',' the next piece starts after
  std::string_view lastString, key;
  int depth = 0;
  int objectsKeys = 0;  // a second "objects" would replace the first in a whole parse
  for (size_t i = 0; i < n; ++i) {
    while (i < n && !kStructural[static_cast<unsigned char>(d[i])]) ++i;
    if (i >= n) break;
    switch (d[i]) {
      case '"': {
        const size_t start = ++i;
        while (i < n && d[i] != '"') i += d[i] == '\\' ? 2 : 1;
        if (i >= n) return fail();
        if (depth == 1) lastString = std::string_view(d + start, i - start);
        break;
      }
      case ':':
        if (depth == 1) key = lastString;
        if (depth == 1 && key == "objects" && ++objectsKeys > 1) return fail();
        break;
      case ',':
        if (depth == 1) key = {};
        else if (depth == 2 && listBegin != std::string::npos && listEnd == std::string::npos &&
                 i - pieceFrom >= kPieceBytes) {
          cut(pieceFrom, i);
          pieceFrom = i;
        }
        break;
      case '[':
      case '{':
        if (d[i] == '[' && depth == 1 && key == "objects" && listBegin == std::string::npos) listBegin = pieceFrom = i;
        if (++depth > kMaxJsonNesting) return fail();
        break;
      default:  // ']' or '}'
        if (--depth == 1 && d[i] == ']' && listBegin != std::string::npos && listEnd == std::string::npos) {
          listEnd = i;
          cut(pieceFrom, i);
        }
        break;
    }
  }
  if (listEnd == std::string::npos) return fail();
  try {
    const std::string around = text.substr(0, listBegin) + "[]" + text.substr(listEnd + 1);
    if (!parseJsonQuick(around, top_)) top_ = nlohmann::json::parse(around);
  } catch (const nlohmann::json::exception&) {
    return fail();
  }
  if (!top_.is_object() || top_.value("objects", nlohmann::json()) != nlohmann::json::array()) return fail();
  return true;
}

const nlohmann::json* ScenePieces::take(size_t k) {
  Shared& s = *shared_;
  Shared::Piece& p = s.pieces[k];
  for (;;) {
    const int state = p.state.load(std::memory_order_acquire);
    if (state == kParsed) return &p.list;
    if (state == kFailed || state == kDropped) return nullptr;
    if (state == kQueued) {
      if (s.claim(k)) s.parse(k);
      continue;
    }
    // A worker has it: parse a later piece meanwhile, or wait when none is left.
    bool parsedOther = false;
    for (size_t j = k + 1; j < s.count && !parsedOther; ++j)
      if (s.pieces[j].state.load(std::memory_order_relaxed) == kQueued && s.claim(j)) {
        s.parse(j);
        parsedOther = true;
      }
    if (!parsedOther) p.state.wait(kClaimed, std::memory_order_acquire);
  }
}

void ScenePieces::release(size_t k) {
  auto free = [shared = shared_, k] { shared->pieces[k].list = nullptr; };
  if (!WorkerPool::shared().post(free)) free();
}

bool ScenePieces::allParsed() {
  for (size_t k = 0; k < shared_->count; ++k)
    if (!take(k)) return false;
  return true;
}

}  // namespace engine
