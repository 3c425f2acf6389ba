// ThreadSanitizer builds only: Qt is not instrumented and its QThread::wait() hands over
// through futexes that the sanitizer cannot see, so tearing down a finished QThread looks
// like a race on the thread's own wait condition. Those reports are about Qt's insides.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
extern "C" const char *__tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:QWaitCondition::wakeAll\n";
}
#endif
#endif
