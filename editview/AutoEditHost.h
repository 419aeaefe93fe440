#pragma once

/** The Auto Edit run the Edit View starts. Message thread only. */
class AutoEditHost
{
public:
    virtual ~AutoEditHost() = default;

    virtual void runAutoEdit() = 0;
};
