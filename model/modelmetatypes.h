#pragma once

// Registers the rule model's types for queued signals and QVariant. Safe to call repeatedly.
// Plans travel as value copies (CPlanViolationCfg and QList<CPlanViolationCfg>): their copies
// take no parent, so they may be created on one thread and read on another.
void RegisterModelMetaTypes();
