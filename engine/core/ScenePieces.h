// A large scene file parsed in pieces: the text of its "objects" list is cut
// between entries while it is scanned, and each piece is queued on the worker
// pool at once, so the first pieces are parsed before the scan ends and the
// loader builds each piece while the later ones are still being parsed.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class ScenePieces {
 public:
  ScenePieces();
  ~ScenePieces();  // pieces no one has started are dropped; waits for those being parsed
  ScenePieces(const ScenePieces&) = delete;
  ScenePieces& operator=(const ScenePieces&) = delete;

  // Scans `text` (which must outlive this) and queues its pieces. False when the
  // file is small, is not simply {..., "objects": [...], ...}, or the text
  // around the list is not JSON: the caller then parses the whole text, which
  // also gives the exact error line.
  bool start(const std::string& text);
  // The file with an empty "objects" list.
  const nlohmann::json& top() const { return top_; }
  // Pieces of the list, in the order of the file.
  size_t size() const;
  // Piece k as a list of the entries it holds, or null when it is not JSON. When
  // no worker has started it, it is parsed here; while a worker parses it, this
  // thread parses a later piece instead of waiting.
  const nlohmann::json* take(size_t k);
  // Piece k is no longer needed: a worker frees its tree.
  void release(size_t k);
  // Waits for every piece; false when one is not JSON.
  bool allParsed();

  // Text from which parsing in pieces pays.
  static constexpr size_t kFromBytes = 256 * 1024;
  // Bytes of list text per piece (cuts fall on the first entry boundary after).
  static constexpr size_t kPieceBytes = 64 * 1024;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by every queued task
  nlohmann::json top_;              // see top()
};

}  // namespace engine
