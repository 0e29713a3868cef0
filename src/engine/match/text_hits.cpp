// HitFinder: the exact hits through TextScanner, one scanner per hit, and the fuzzy hits through
// the fuzzy rating's own word loop and word similarity.
#include "engine/match/text_hits.h"

#include "engine/match/fuzzy_file_relevancy.h"
#include "engine/match/fuzzy_similarity.h"
#include "engine/match/text_scanner.h"
#include "engine/match/word_scan.h"

#include <algorithm>

namespace ferrisk {

HitFinder::HitFinder(std::string_view text, bool fuzzy, int minSimilarity)
    : text_(text), fuzzy_(fuzzy), minimum_(std::max(minSimilarity, 1)),
      minimumSet_(minSimilarity > 0) {
    if (!fuzzy_)
        return;
    ForEachWord(text_, [&](std::u32string_view word, std::uint64_t, std::size_t, std::size_t) {
        if (std::find(words_.begin(), words_.end(), word) == words_.end())
            words_.emplace_back(word);
    });
}

bool HitFinder::Searches() const {
    if (fuzzy_)
        return !words_.empty();
    return !text_.empty() && text_.find('\0') == std::string::npos;
}

void HitFinder::Feed(std::string_view bytes, std::vector<TextHit>& hits) {
    if (!Searches() || bytes.empty())
        return;
    buffer_.append(bytes);
    if (fuzzy_)
        scanWords(false, hits);
    else
        scanExact(false, hits);
}

void HitFinder::Finish(std::vector<TextHit>& hits) {
    if (!Searches())
        return;
    if (fuzzy_)
        scanWords(true, hits);
    else
        scanExact(true, hits);
    buffer_.clear();
}

void HitFinder::scanExact(bool atEnd, std::vector<TextHit>& hits) {
    const auto length = static_cast<std::int64_t>(text_.size());
    std::size_t pos =
        nextAllowed_ > bufferStart_ ? static_cast<std::size_t>(nextAllowed_ - bufferStart_) : 0;
    while (pos < buffer_.size()) {
        TextScanner scanner(text_);
        bool found = scanner.Feed(std::string_view(buffer_).substr(pos));
        if (!found && atEnd)
            found = scanner.Finish();
        if (!found)
            break;
        const std::int64_t at =
            bufferStart_ + static_cast<std::int64_t>(pos) + scanner.MatchOffset();
        hits.push_back({at, length});
        nextAllowed_ = at + length;
        pos = static_cast<std::size_t>(nextAllowed_ - bufferStart_);
    }
    // A hit not found yet ends beyond these bytes, so it starts in their last (length - 1)
    // bytes; everything before them is done with, and so is a hit's own text.
    std::size_t cut = buffer_.size() - std::min(buffer_.size(), text_.size() - 1);
    if (nextAllowed_ > bufferStart_)
        cut = std::max(
            cut, std::min(buffer_.size(), static_cast<std::size_t>(nextAllowed_ - bufferStart_)));
    buffer_.erase(0, cut);
    bufferStart_ += static_cast<std::int64_t>(cut);
}

void HitFinder::scanWords(bool atEnd, std::vector<TextHit>& hits) {
    // The text is rated whole, as the fuzzy rating reads it; text of kFuzzyMaxFileSize bytes or
    // more is only searched for the exact text, as the rating does then.
    if (!atEnd) {
        if (buffer_.size() >= static_cast<std::size_t>(kFuzzyMaxFileSize)) {
            fuzzy_ = false;
            scanExact(false, hits);
        }
        return;
    }
    std::string_view text = buffer_;
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    // Each search word counts with its best match in the text: the words that reach it are the
    // hits, and so is every word that reaches the minimum similarity when one is set.
    std::vector<int> best(words_.size(), 0);
    auto similarity = [&](std::size_t k, std::u32string_view word) {
        if (SimilarityBound(words_[k].size(), word.size()) < minimum_)
            return 0;
        const int s = WordSimilarity(words_[k], word);
        return s >= minimum_ ? s : 0;
    };
    ForEachWord(text, [&](std::u32string_view word, std::uint64_t, std::size_t, std::size_t) {
        for (std::size_t k = 0; k < words_.size(); ++k)
            best[k] = std::max(best[k], similarity(k, word));
    });
    ForEachWord(
        text, [&](std::u32string_view word, std::uint64_t, std::size_t start, std::size_t length) {
            for (std::size_t k = 0; k < words_.size(); ++k) {
                const int s = similarity(k, word);
                if (s > 0 && (s >= best[k] || minimumSet_)) {
                    hits.push_back(
                        {static_cast<std::int64_t>(start), static_cast<std::int64_t>(length)});
                    return;
                }
            }
        });
    buffer_.clear();
}

std::vector<TextHit> FindTextHits(std::string_view bytes, std::string_view text, bool fuzzy,
                                  int minSimilarity) {
    HitFinder finder(text, fuzzy, minSimilarity);
    std::vector<TextHit> hits;
    finder.Feed(bytes, hits);
    finder.Finish(hits);
    return hits;
}

} // namespace ferrisk
