#include "engine/program/ProcessWideObjects.h"

#include "control/ControlCenter.h"
#include "dsp/analysis/FftAnalyzer.h"
#include "dsp/qdp/Library.h"
#include "engine/media/AsyncReaderFactory.h"
#include "media/recorder/Recorder.h"
#include "qorv/readers/CachedMemoryPool.h"
#include "qorv/readers/SharedWorkerThreads.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "remote/usb/PeerTalkDelegate.h"
#include "remote/ykm/Module.h"

#include <memory>

namespace tarvelion_engine
{
namespace
{
std::unique_ptr<control::ControlCenter> programControlCenter;
} // namespace

void startProcessWideObjects()
{
    qdp::initialise();
    FftAnalyzer::createSqrtTable();
    qorv::CachedMemoryPool::getInstance();
    qorv::MediaFormatTrasher::getInstance();
    programControlCenter = std::make_unique<control::ControlCenter>();
    control::ControlCenter::setProgramControlCenter(programControlCenter.get());
}

void endProcessWideObjects()
{
    // The remote's singletons, made on first use: the plug-in bridge (its audio thread uses the
    // signal library) and the mobile app's channel.
    ykm::Module::deleteInstance();
    osc::PeerTalkDelegate::deleteSharedInstance();
    control::ControlCenter::setProgramControlCenter(nullptr);
    programControlCenter.reset();
    // The session recorder (the session's recorder controls make it), with its writing thread.
    qorv::Recorder::deleteInstance();
    // The session deletes the reader factory; one left over goes before the threads and pools it uses.
    AsyncReaderFactory::deleteInstance();
    qorv::endSharedWorkerThreads();
    qorv::CachedMemoryPool::deleteInstance();
    qorv::MediaFormatTrasher::deleteInstance();
    FftAnalyzer::releaseSqrtTable();
    if (qdp::Library::hasInstance())
        qdp::shutdown();
}
} // namespace tarvelion_engine
