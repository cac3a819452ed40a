#include "qorv/readers/SharedWorkerThreads.h"

#include "qorv/readers/AsynchronousAudioFormatReader.h"
#include "qorv/readers/SharedCachableLoadingThread.h"
#include "qorv/readers/SharedSampleMemoryWritingThread.h"
#include "qorv/sources/BidirectionalBufferingAudioSource.h"

namespace qorv
{
void endSharedWorkerThreads()
{
    // The readers' threads first: their work may queue loading and writing.
    SharedAsynchronousAudioFormatReaderThread::endInstance();
    SharedBidirectionalBufferingAudioSourceThread::endInstance();
    SharedCachableLoadingThread::endInstance();
    SharedSampleMemoryWritingThread::endInstance();
}
} // namespace qorv
