/*
 * Each queued task lives on the heap as a std::function. run_task runs it once under guarded and
 * returns G_SOURCE_REMOVE, and delete_task then frees it.
 */
#include "gtk/main_thread.h"

#include <glib.h>

#include "core/guarded.h"

namespace oriel::gtk {
namespace {

gboolean run_task(gpointer data) {
  detail::guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void post_to_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  delete_task);
}

}  // namespace oriel::gtk
