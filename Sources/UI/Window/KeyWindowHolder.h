#pragma once
// The one window renderer of the process that receives keyboard input.
// Guarded by a recursive mutex: the native key handlers read it, and
// setting a new key window clears the old one inside the same lock.

#include <pthread.h>

namespace zan {

class CWindowRenderer;

struct CKeyWindowHolder
{
  CKeyWindowHolder();
  ~CKeyWindowHolder();
  CKeyWindowHolder(const CKeyWindowHolder&) = delete;
  CKeyWindowHolder& operator=(const CKeyWindowHolder&) = delete;

  // The key window, read under the mutex.
  CWindowRenderer* get();

  pthread_mutex_t mutex;
  CWindowRenderer* window = nullptr;
};

extern CKeyWindowHolder gKeyWindowHolder;

// Makes renderer the key window and gives its content window the keyboard
// focus; nothing when it is the key window already.
void setKeyWindow(CKeyWindowHolder& holder, CWindowRenderer* renderer);
// Clears the key window when it is renderer and gives the focus back to the
// host's window; otherwise nothing.
void clearKeyWindow(CKeyWindowHolder& holder, CWindowRenderer* renderer);
// Start-up teardown: forgets the key window.
void resetKeyWindow();

} // namespace zan
