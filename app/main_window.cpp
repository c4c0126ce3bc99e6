/*
 * Runs the program's single GTK window: it initialises GTK, shows a modal error before any window
 * exists, and hosts a web view in a window sized to the monitor. The file-scope window pointer is
 * shared by the destroy handler and runMainWindow, so the window is destroyed once, whether the
 * user closed it or the loop was quit another way. The destroy signal, SIGINT, SIGTERM and
 * requestWindowClose all end the run through quitLoop.
 */
#include "app/main_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include "app/script_dialog.h"
#include "db/gbk.h"

namespace {

GtkWidget* window = nullptr;

gboolean quitLoop(gpointer) {
    // gtk_main_quit is called only inside a running loop, so a request that comes before gtk_main
    // starts or after it returns does nothing.
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

bool initWindowSystem(int* argc, char*** argv) {
    return gtk_init_check(argc, argv) != FALSE;
}

void requestWindowClose() {
    // g_idle_add may be called from any thread; quitLoop then runs on the main loop's own thread.
    g_idle_add(quitLoop, nullptr);
}

void showStartupFailure(const std::string& utf8Text) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", utf8Text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gbkToUtf8("往来账款管理系统").c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void runMainWindow(const std::string& url) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), gbkToUtf8("往来账款管理系统").c_str());

    // Cover the monitor from its top left corner, without the maximised state.
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    // The size used when the display reports no monitor at all.
    GdkRectangle area{0, 0, 1024, 768};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(GTK_WINDOW(window), area.x, area.y);
    gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);

    // Nothing of the browser is kept on disk: an ephemeral context.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    GtkWidget* view = webkit_web_view_new_with_context(context);
    // The view holds its own reference to the context, so dropping this one leaves the view as its
    // owner.
    g_object_unref(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    answerScriptDialogs(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));

    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         // Cleared first, so the code after gtk_main does not destroy an already
                         // destroyed window.
                         window = nullptr;
                         quitLoop(nullptr);
                     }),
                     nullptr);
    g_unix_signal_add(SIGINT, quitLoop, nullptr);
    g_unix_signal_add(SIGTERM, quitLoop, nullptr);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    gtk_widget_show_all(window);
    gtk_main();

    // Reached when the loop ended by a signal or requestWindowClose while the window still exists.
    if (window != nullptr) {
        GtkWidget* w = window;
        window = nullptr;
        gtk_widget_destroy(w);
    }
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
