#include "engine/core/ScenePieces.h"

#include <array>
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

#include "engine/core/JsonText.h"
#include "engine/core/WorkerPool.h"

namespace engine {

namespace {

enum WorkState : int {
  kQueued,   // no thread has started it
  kClaimed,  // a thread is on it
  kDone,     // finished: a piece is parsed, the scan has cut every piece and read the top
  kFailed,   // not JSON, or not a file that can be cut
  kDropped,  // the load ended before any thread started it
};

// How long the loading thread leaves a queued scan to the workers before doing it itself.
constexpr std::chrono::microseconds kScanPickUp{500};

// The characters the scan stops at; everything else is skipped in a tight loop.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("\":,[]{}")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool claim(std::atomic<int>& state) {
  int queued = kQueued;
  return state.compare_exchange_strong(queued, kClaimed, std::memory_order_acquire);
}

// Ends work that was claimed, waking whoever waits for it.
void finish(std::atomic<int>& state, bool ok) {
  state.store(ok ? kDone : kFailed, std::memory_order_release);
  state.notify_all();
}

}  // namespace

struct ScenePieces::Shared : std::enable_shared_from_this<Shared> {
  struct Piece {
    size_t begin = 0;                    // first byte after the '[' or ',' before the piece
    size_t end = 0;                      // the ',' or ']' after it
    std::atomic<int> state{kQueued};     // a WorkState
    nlohmann::json list;                 // the piece's entries once parsed
  };
  const std::string* text = nullptr;     // the file, owned by the caller of start()
  std::unique_ptr<Piece[]> pieces;       // room for every piece the text can make
  std::atomic<size_t> cut{0};            // pieces cut so far, each queued on the pool
  std::atomic<int> scan{kQueued};        // the scan's WorkState
  std::atomic<unsigned> progress{0};     // counts cuts and the scan's end, for waiting on either
  std::chrono::steady_clock::time_point queuedAt;  // when the scan was queued on the pool (epoch: not queued)
  nlohmann::json top;                    // the file around the list, once the scan is done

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
    finish(p.state, ok);
  }

  // Queues the text after `from` (a '[' or ',') up to `to` as the next piece.
  void cutPiece(size_t from, size_t to) {
    const size_t k = cut.load(std::memory_order_relaxed);
    pieces[k].begin = from + 1;
    pieces[k].end = to;
    cut.store(k + 1, std::memory_order_release);
    progress.fetch_add(1, std::memory_order_release);
    progress.notify_all();
    // Without a worker the piece stays queued and take() parses it.
    WorkerPool::shared().post([shared = shared_from_this(), k] {
      if (claim(shared->pieces[k].state)) shared->parse(k);
    });
  }

  // Scans the claimed text, cutting its pieces, then reads the text around the list.
  void scanText() {
    bool ok = false;
    try {
      ok = scanAndCut();
    } catch (...) {  // nothing may leave a worker
    }
    finish(scan, ok);
    progress.fetch_add(1, std::memory_order_release);  // whoever waits for a piece the list does not have
    progress.notify_all();
  }

  bool scanAndCut() {
    const std::string& t = *text;
    const char* d = t.data();
    const size_t n = t.size();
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
          if (i >= n) return false;
          if (depth == 1) lastString = std::string_view(d + start, i - start);
          break;
        }
        case ':':
          if (depth == 1) key = lastString;
          if (depth == 1 && key == "objects" && ++objectsKeys > 1) return false;
          break;
        case ',':
          if (depth == 1) key = {};
          else if (depth == 2 && listBegin != std::string::npos && listEnd == std::string::npos &&
                   i - pieceFrom >= kPieceBytes) {
            cutPiece(pieceFrom, i);
            pieceFrom = i;
          }
          break;
        case '[':
        case '{':
          if (d[i] == '[' && depth == 1 && key == "objects" && listBegin == std::string::npos) listBegin = pieceFrom = i;
          if (++depth > kMaxJsonNesting) return false;
          break;
        default:  // ']' or '}'
          if (--depth == 1 && d[i] == ']' && listBegin != std::string::npos && listEnd == std::string::npos) {
            listEnd = i;
            cutPiece(pieceFrom, i);
          }
          break;
      }
    }
    if (listEnd == std::string::npos) return false;
    const std::string around = t.substr(0, listBegin) + "[]" + t.substr(listEnd + 1);
    if (!parseJsonQuick(around, top)) top = nlohmann::json::parse(around);
    return top.is_object() && top.value("objects", nlohmann::json()) == nlohmann::json::array();
  }

  // Drops the work no thread has started and waits for the work under way:
  // afterwards no thread reads the text.
  void stop() {
    auto dropOrWait = [](std::atomic<int>& s) {
      int queued = kQueued;
      if (!s.compare_exchange_strong(queued, kDropped, std::memory_order_acquire))
        while (s.load(std::memory_order_acquire) == kClaimed) s.wait(kClaimed, std::memory_order_acquire);
    };
    dropOrWait(scan);  // no more pieces are cut after this
    for (size_t k = 0; k < cut.load(std::memory_order_acquire); ++k) dropOrWait(pieces[k].state);
  }
};

ScenePieces::ScenePieces() : shared_(std::make_shared<Shared>()) {}

ScenePieces::~ScenePieces() {
  if (shared_->text) shared_->stop();
}

bool ScenePieces::start(const std::string& text) {
  if (text.size() < kFromBytes) return false;
  Shared& s = *shared_;
  s.text = &text;
  s.pieces = std::make_unique<Shared::Piece[]>(text.size() / kPieceBytes + 2);
  // Without a worker the scan stays queued and the first take() does it.
  if (WorkerPool::shared().post([shared = shared_] {
        if (claim(shared->scan)) shared->scanText();
      }))
    s.queuedAt = std::chrono::steady_clock::now();
  return true;
}

ScenePieces::Taken ScenePieces::take(size_t k, const nlohmann::json*& piece) {
  Shared& s = *shared_;
  piece = nullptr;
  // Until piece k is cut, or the scan ends without it.
  for (;;) {
    const unsigned seen = s.progress.load(std::memory_order_acquire);
    if (k < s.cut.load(std::memory_order_acquire)) break;
    const int scan = s.scan.load(std::memory_order_acquire);
    if (scan == kDone) {
      if (k < s.cut.load(std::memory_order_acquire)) break;
      return Taken::kEnd;
    }
    if (scan == kFailed || scan == kDropped) return Taken::kNotHere;
    if (scan == kQueued) {
      // A worker is given a moment to take the scan up; then it is done here.
      if (std::chrono::steady_clock::now() - s.queuedAt < kScanPickUp) {
        std::this_thread::yield();
      } else if (claim(s.scan)) {
        s.scanText();
      }
      continue;
    }
    s.progress.wait(seen, std::memory_order_acquire);
  }
  Shared::Piece& p = s.pieces[k];
  for (;;) {
    const int state = p.state.load(std::memory_order_acquire);
    if (state == kDone) {
      piece = &p.list;
      return Taken::kPiece;
    }
    if (state == kFailed || state == kDropped) return Taken::kNotHere;
    if (state == kQueued) {
      if (claim(p.state)) s.parse(k);
      continue;
    }
    // A worker has it: parse a later piece meanwhile, or wait when none is left.
    bool parsedOther = false;
    const size_t cut = s.cut.load(std::memory_order_acquire);
    for (size_t j = k + 1; j < cut && !parsedOther; ++j)
      if (s.pieces[j].state.load(std::memory_order_relaxed) == kQueued && claim(s.pieces[j].state)) {
        s.parse(j);
        parsedOther = true;
      }
    if (!parsedOther) p.state.wait(kClaimed, std::memory_order_acquire);
  }
}

const nlohmann::json& ScenePieces::top() const { return shared_->top; }

void ScenePieces::release(size_t k) {
  auto free = [shared = shared_, k] { shared->pieces[k].list = nullptr; };
  if (!WorkerPool::shared().post(free)) free();
}

bool ScenePieces::allParsed() {
  const nlohmann::json* piece = nullptr;
  for (size_t k = 0;; ++k) switch (take(k, piece)) {
      case Taken::kPiece: break;
      case Taken::kEnd: return true;
      case Taken::kNotHere: return false;
    }
}

}  // namespace engine
