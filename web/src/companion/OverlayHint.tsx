// What an empty card list says while it waits for the game.
export function OverlayHint(props: { title: string; hint: string }) {
  return (
    <div className="overlay-hint">
      <div className="overlay-hint__title">{props.title}</div>
      <div className="overlay-hint__text">{props.hint}</div>
    </div>
  );
}
