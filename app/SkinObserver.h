// The skin-change broadcast: an observer that hands every published skin
// choice to its receivers in the order they subscribed, and the receivers'
// base. The program makes one observer for the skin (SkinObserver) and the
// main window is its receiver.
#pragma once

#include <QString>
#include <cstdint>
#include <map>

namespace nx {

// What a skin change carries; copied at each hand-over.
struct SkinChangedParam {
    bool useColour = false;  // true: the colour, no image; false: the image, colour 0
    uint32_t colour = 0;     // 0xAARRGGBB
    QString image;           // an image description under the skin folder, or a file path
};

template <typename R, typename P>
class ReceiverImplBase;

template <typename R, typename P>
class ObserverImplBase {
public:
    virtual ~ObserverImplBase() = default;
    virtual void Subscribe(ReceiverImplBase<R, P>* receiver) = 0;
    virtual void Unsubscribe(ReceiverImplBase<R, P>* receiver) = 0;
    virtual R Publish(P param) = 0;
    virtual R PublishWithSource(P param) = 0;
};

template <typename R, typename P>
class ReceiverImplBase {
public:
    virtual ~ReceiverImplBase() = default;
    virtual void AttachObserver(ObserverImplBase<R, P>* observer) = 0;
    virtual void DetachObservers() = 0;
    virtual R OnSkinChanged(P param) = 0;
    virtual R OnSkinChangedFrom(P param, ObserverImplBase<R, P>* observer) = 0;
};

template <typename R, typename P>
class ObserverImpl : public ObserverImplBase<R, P> {
public:
    ~ObserverImpl() override { receivers_.clear(); }

    void Subscribe(ReceiverImplBase<R, P>* receiver) override {
        if (!receiver) return;
        receivers_[count_] = receiver;
        receiver->AttachObserver(this);
        ++count_;
    }
    void Unsubscribe(ReceiverImplBase<R, P>* receiver) override {
        if (!receiver) return;
        for (auto it = receivers_.begin(); it != receivers_.end(); ++it) {
            if (it->second == receiver) {
                receivers_.erase(it);
                return;
            }
        }
    }
    // Every receiver in the order it subscribed, each with its own copy.
    R Publish(P param) override {
        for (auto& [number, receiver] : receivers_) receiver->OnSkinChanged(param);
        return R();
    }
    R PublishWithSource(P param) override {
        for (auto& [number, receiver] : receivers_) receiver->OnSkinChangedFrom(param, this);
        return R();
    }
    size_t ReceiverCount() const { return receivers_.size(); }

private:
    std::map<int, ReceiverImplBase<R, P>*> receivers_;
    int count_ = 0;
};

template <typename R, typename P>
class ReceiverImpl : public ReceiverImplBase<R, P> {
public:
    ~ReceiverImpl() override { observers_.clear(); }

    void AttachObserver(ObserverImplBase<R, P>* observer) override { observers_[count_++] = observer; }
    void DetachObservers() override {
        for (auto& [number, observer] : observers_) observer->Unsubscribe(this);
    }
    R OnSkinChanged(P) override { return R(); }
    R OnSkinChangedFrom(P, ObserverImplBase<R, P>*) override { return R(); }

private:
    std::map<int, ObserverImplBase<R, P>*> observers_;
    int count_ = 0;
};

using SkinObserverType = ObserverImpl<int, SkinChangedParam>;
using SkinReceiver = ReceiverImpl<int, SkinChangedParam>;

// The process-wide skin observer, made on first use, never destroyed; UI
// thread only.
SkinObserverType& SkinObserver();

}  // namespace nx
