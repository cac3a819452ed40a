#pragma once

#include "sharing/Service.h"

#include <memory>

namespace remote_media
{
/** The factory of one kind of service, with a prototype that answers for the kind. */
class ServicePlugin
{
public:
    virtual ~ServicePlugin() = default;

    /** A new, independent service of the kind, from the configuration; the caller counts it. */
    virtual Service* createService(const juce::StringPairArray& configuration) = 0;
    virtual juce::String getName() const = 0;
    virtual juce::Image getLogo() const = 0;
    virtual juce::Image getSmallLogo() const = 0;
    virtual juce::Image getIcon() const = 0;
    virtual juce::Image getAlternateIcon() const = 0;
    virtual juce::String getFileWildcard() const = 0;
    virtual bool isFileSupported(const juce::File& file) const = 0;
    virtual int getMediaKinds() const = 0;
    virtual bool handleRedirect(const juce::URL& url) = 0;
};

/** The plug-in of service class S: S(configuration) is its prototype, to which every question
    goes. */
template <typename S>
class ServicePluginImplementation : public ServicePlugin
{
public:
    explicit ServicePluginImplementation(const juce::StringPairArray& configuration)
        : prototype(std::make_unique<S>(configuration))
    {
    }
    // The prototype is never counted: it is deleted with the plug-in.
    ~ServicePluginImplementation() override = default;

    Service* createService(const juce::StringPairArray& configuration) override { return new S(configuration); }
    juce::String getName() const override { return prototype->getName(); }
    juce::Image getLogo() const override { return prototype->getLogo(); }
    juce::Image getSmallLogo() const override { return prototype->getSmallLogo(); }
    juce::Image getIcon() const override { return prototype->getIcon(); }
    juce::Image getAlternateIcon() const override { return prototype->getAlternateIcon(); }
    juce::String getFileWildcard() const override { return prototype->getFileWildcard(); }
    bool isFileSupported(const juce::File& file) const override { return prototype->isFileSupported(file); }
    int getMediaKinds() const override { return prototype->getMediaKinds(); }
    bool handleRedirect(const juce::URL& url) override { return prototype->handleRedirect(url); }

    S& getPrototype() const noexcept { return *prototype; }

private:
    std::unique_ptr<S> prototype;
};
} // namespace remote_media
