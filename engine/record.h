// Allocation of engine records. Every record comes back zero-filled (value
// initialised) or not at all, and has exactly one owner, which frees it with
// the record's own destroy operation.
#pragma once

#include <memory>
#include <new>

#include "engine/result.h"

// A new value-initialised record; null when memory runs out.
template <class T> T* record_new() noexcept {
  try {
    return std::make_unique<T>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Frees a record made by record_new; null is allowed.
template <class T> void record_free(T* record) noexcept { std::unique_ptr<T> owned(record); }

// Creates a record into *out: 0, or ERR_OUT_OF_MEMORY with *out null.
template <class T> EngineResult record_create(T** out) noexcept {
  *out = record_new<T>();
  return *out != nullptr ? 0 : ERR_OUT_OF_MEMORY;
}

// Runs work that may allocate inside the engine; a failed allocation becomes
// ERR_OUT_OF_MEMORY so no exception crosses the engine's API.
template <class Work> EngineResult guard_allocation(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  }
}

// unique_ptr deleter calling a record's own destroy operation.
template <auto Destroy> struct RecordDeleter {
  template <class T> void operator()(T* record) const noexcept { Destroy(record); }
};
template <class T, auto Destroy> using RecordPtr = std::unique_ptr<T, RecordDeleter<Destroy>>;
