import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  // Changing the key (such as the page id) clears a shown error.
  resetKey?: string;
  // Companion windows never show errors: a failed page there stays empty and transparent.
  silent?: boolean;
  children: ReactNode;
}

interface State {
  error: Error | null;
  key: string | undefined;
}

// Shows a page that failed to draw as an error with a way to try again, never as a blank window.
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, key: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.resetKey !== state.key ? { key: props.resetKey, error: null } : null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[page] render failed", error, info.componentStack);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.silent) return null;
    return (
      <div className="page-error" role="alert">
        <h2>This page ran into a problem</h2>
        <p className="page-error__message">{error.message || "Unknown error"}</p>
        <button type="button" className="btn" onClick={() => this.setState({ error: null })}>
          Try again
        </button>
      </div>
    );
  }
}
