#pragma once
// Saving sessions and writing the batch files that run them unattended.

namespace kestrin {

class TLogonOption;

class TBatchFileCreator {
public:
    virtual ~TBatchFileCreator() = default;
};

/// Writes batch files that log on with the application's logon options.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    TLogonOption* SourceLogonOption = nullptr; // borrowed
    TLogonOption* DestLogonOption = nullptr;   // borrowed
};

/// Asks whether a changed session is saved and saves it, through the batch-file creator.
class TSessionManager {
public:
    explicit TSessionManager(TLogonBatchFileCreator& batchFileCreator)
        : FBatchFileCreator(batchFileCreator) {}
    TLogonBatchFileCreator& BatchFileCreator() const { return FBatchFileCreator; }

private:
    TLogonBatchFileCreator& FBatchFileCreator;
};

} // namespace kestrin
