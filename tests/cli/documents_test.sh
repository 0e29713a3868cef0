#!/usr/bin/env bash
# ferrisk-cli searching inside documents: the exact and the fuzzy search find the words of a Word
# document, a PDF and a UTF-16 text; --no-documents searches the same files by their bytes, and a
# stored configuration without documents does so too.
source "$(dirname "$0")/lib.sh"

copy_tree documents
D=(--data-root "$WORK/data")
M=(-m '*.docx;*.pdf;*.txt;*.odt;*.rtf;*.xlsx;*.pptx')

expect_output "a word of a Word document" 0 "ROOT/documents/report.docx" \
    -- "$CLI" -q "${D[@]}" "${M[@]}" -t "quokka census" "$WORK/documents"
expect_output "a word of a PDF and of a UTF-16 text" 0 "$(printf '%s\n' \
    ROOT/documents/notice.pdf ROOT/documents/utf16le-bom.txt)" \
    -- bash -c '"$0" -q "${@:1:4}" -t "albatross pier" "$5" && "$0" -q "${@:1:4}" -t "walrus tusks" "$5"' \
    "$CLI" "${D[@]}" "${M[@]}" "$WORK/documents"
expect_output "fuzzy, rated on the text" 0 "ROOT/documents/report.docx" \
    -- "$CLI" -q "${D[@]}" "${M[@]}" -z --min-similarity 60 -t "quokka censsus counted" \
    "$WORK/documents"
expect_output "--no-documents: the bytes, where the words are compressed" 1 "" \
    -- "$CLI" -q "${D[@]}" "${M[@]}" --no-documents -t "quokka census" "$WORK/documents"
# The broken PDF holds the word as plain bytes: found without documents, skipped with them.
expect_output "--no-documents: a broken PDF is found by its bytes" 0 \
    "ROOT/documents/corrupt.pdf" \
    -- "$CLI" -q "${D[@]}" -m '*.pdf' --no-documents -t quokka "$WORK/documents"
expect_output "documents: the broken PDF is skipped" 1 "" \
    -- "$CLI" -q "${D[@]}" -m '*.pdf' -t quokka "$WORK/documents"
"$CLI" config save Bytes "${D[@]}" --no-documents
expect_output "a configuration without documents" 1 "" \
    -- "$CLI" -q "${D[@]}" -c Bytes "${M[@]}" -t "quokka census" "$WORK/documents"
finish
