// A large scene file parsed in pieces: a worker scans the text and cuts its
// "objects" list between entries as it goes, queuing each piece on the worker
// pool at once, so that the first pieces are parsed while the scan goes on and
// the loader builds each piece while the later ones are still being parsed.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class ScenePieces {
 public:
  ScenePieces();
  ~ScenePieces();  // work no thread has started is dropped; waits for the work under way
  ScenePieces(const ScenePieces&) = delete;
  ScenePieces& operator=(const ScenePieces&) = delete;

  // Starts the scan of `text` (which must outlive this). False for a file too
  // small to be worth it: the caller parses it whole.
  bool start(const std::string& text);

  // What take() found.
  enum class Taken {
    kPiece,    // piece k, a list of the entries it holds
    kEnd,      // there is no piece k: the list ended before
    kNotHere,  // the file is not simply {..., "objects": [...], ...}, or piece k
               // is not JSON: the caller parses the whole text, which also words the error
  };
  // Piece k. Work no thread has started (the scan, or piece k) is done here;
  // while a worker parses piece k, this thread parses a later piece instead of waiting.
  Taken take(size_t k, const nlohmann::json*& piece);
  // The file with an empty "objects" list, once take() has found the end.
  const nlohmann::json& top() const;
  // Piece k is no longer needed: a worker frees its tree.
  void release(size_t k);
  // Waits for the scan and every piece; false when any of them is kNotHere.
  bool allParsed();

  // Text from which parsing in pieces pays.
  static constexpr size_t kFromBytes = 256 * 1024;
  // Bytes of list text per piece (cuts fall on the first entry boundary after).
  static constexpr size_t kPieceBytes = 64 * 1024;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by every queued task
};

}  // namespace engine
