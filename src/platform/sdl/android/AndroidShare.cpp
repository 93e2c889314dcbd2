// The share facility on Android, over the SDL2 Android project's JNI bridge. Not built on the
// desktop (no NDK here, and no CMake target globs this folder); the game reaches it only through
// NativeShare, so nothing in the game changes for it.
//
// The picture lives in the app's private data folder, which other apps cannot read: it is handed
// over as a content:// URI from the app's FileProvider (authority "<package>.share", paths in
// res/xml/share_paths.xml) with FLAG_GRANT_READ_URI_PERMISSION, never as a file:// path.
#include <jni.h>

#include <SDL_system.h>

#include "platform/core/Log.h"
#include "platform/services/NativeShare.h"

namespace platform {

// The Java side, in the app's activity (a subclass of SDLActivity):
//   public static void share(String text, String link, String imagePath) {
//     Intent send = new Intent(Intent.ACTION_SEND);
//     send.putExtra(Intent.EXTRA_TEXT, link == null ? text : text + " " + link);
//     send.setType("text/plain");
//     if (imagePath != null) {
//       Uri uri = FileProvider.getUriForFile(mSingleton, mSingleton.getPackageName() + ".share",
//                                            new File(imagePath));
//       send.putExtra(Intent.EXTRA_STREAM, uri);
//       send.setType("image/png");
//       send.addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);
//     }
//     mSingleton.startActivity(Intent.createChooser(send, null));
//   }
class AndroidShare : public NativeShare {
 public:
  void Share(const ShareRequest& request) override {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    jclass cls = env->GetObjectClass(activity);
    jmethodID share = env->GetStaticMethodID(cls, "share", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (!share) {
      env->ExceptionClear();
      Log::Error("share: the activity has no share method");
    } else {
      jstring text = env->NewStringUTF(request.text.c_str());
      jstring link = request.link ? env->NewStringUTF(request.link->c_str()) : nullptr;
      jstring image = request.imagePath ? env->NewStringUTF(request.imagePath->c_str()) : nullptr;
      env->CallStaticVoidMethod(cls, share, text, link, image);
      // The system reports nothing back; a failure to start the chooser is only logged.
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
        Log::Error("share: the system share sheet did not start");
      }
      for (jobject o : {static_cast<jobject>(text), static_cast<jobject>(link), static_cast<jobject>(image)}) {
        if (o) env->DeleteLocalRef(o);
      }
    }
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(activity);
  }
};

}  // namespace platform
